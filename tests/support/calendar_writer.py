#!/usr/bin/env python3
# A calendar program beside ours: adds events to an iCalendar file one at a
# time, at random pauses, saving the file the three ways such programs do:
# a new file renamed into place, the same file rewritten, or the event
# written in before the calendar's end. It takes no lock, as they take none.
#
#   calendar_writer.py FILE COUNT [PREFIX] [MIN_MS] [MAX_MS] [SEED]
#
# Prints the uids it wrote, one a line, when done.
import os
import random
import sys
import time
import uuid
from datetime import datetime, timedelta, timezone

from icalendar import Calendar, Event


def read(path):
    # A save of ours may be under way: a file that does not parse is read again.
    for _ in range(200):
        try:
            with open(path, 'rb') as f:
                data = f.read()
            if not data:
                raise ValueError('empty')  # a save in place half done
            return Calendar.from_ical(data)
        except (FileNotFoundError,):
            cal = Calendar()
            cal.add('prodid', '-//calendar writer//')
            cal.add('version', '2.0')
            return cal
        except ValueError:
            time.sleep(0.005)
    raise SystemExit('the calendar never parsed')


def event(uid, n):
    e = Event()
    e.add('uid', uid)
    e.add('summary', 'Cita de otro programa %d, con coma; y punto y coma' % n)
    start = datetime(2027, 3, 1, 9, 0, tzinfo=timezone.utc) + timedelta(hours=n)
    e.add('dtstart', start)
    e.add('dtend', start + timedelta(minutes=45))
    e.add('dtstamp', datetime.now(timezone.utc))
    return e


def main():
    path = sys.argv[1]
    count = int(sys.argv[2])
    prefix = sys.argv[3] if len(sys.argv) > 3 else 'otro'
    low = int(sys.argv[4]) if len(sys.argv) > 4 else 50
    high = int(sys.argv[5]) if len(sys.argv) > 5 else 300
    rng = random.Random(int(sys.argv[6]) if len(sys.argv) > 6 else 1)
    uids = []
    for n in range(count):
        time.sleep(rng.uniform(low, high) / 1000.0)
        uid = '%s-%d-%s' % (prefix, n, uuid.uuid4())
        mode = rng.choice(('replace', 'rewrite', 'insert'))
        if mode == 'insert' and os.path.exists(path):
            with open(path, 'r+b') as f:
                data = f.read()
                end = data.rfind(b'END:VCALENDAR')
                if end >= 0:
                    f.seek(end)
                    f.write(event(uid, n).to_ical() + b'END:VCALENDAR\r\n')
                    f.truncate()
                    uids.append(uid)
                    continue
            mode = 'rewrite'
        cal = read(path)
        cal.add_component(event(uid, n))
        data = cal.to_ical()
        if mode == 'replace':
            tmp = '%s.writer-%d' % (path, os.getpid())
            with open(tmp, 'wb') as f:
                f.write(data)
            os.replace(tmp, path)
        else:
            with open(path, 'wb') as f:
                f.write(data)
        uids.append(uid)
    print('\n'.join(uids))


main()
