// The class factory: the registry file, module loading with dlopen.
#include "platform/com/factory.h"

#include "platform/base/errors.h"
#include "platform/com/entregables.h"
#include "platform/files/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <dlfcn.h>

namespace com {

namespace {

// Turns class ids into live objects from shared libraries. A text registry in the program folder
// links each id to a module; createInstance looks the id up, loads the module, finds its entry
// point and asks it for the object. registerServer shares the loading step, then lets the module
// write its own lines. The folder setting decides which registry is used and is read at each call,
// so it has to be set before the first lookup. The registry is read from disk each time; module
// handles are kept.
QString& folderSetting() {
  static QString folder;
  return folder;
}

using RegisterFn = long (*)();
using CreateFn = void* (*)(const char*, const char*);

// Lines of the registry: class id (upper case) -> module text as written.
QList<QPair<QString, QString>> readRegistry() {
  QList<QPair<QString, QString>> out;
  QFile f(registryPath());
  // A registry that cannot be opened reads as empty, so the first registerClass can create it.
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& raw : f.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Needs at least one character before the first "=": "=x.so" (eq 0) and a line without "=" (eq
    // -1) are both skipped.
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || eq <= 0) continue;
    out.append({line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed()});
  }
  return out;
}

// Written whole or not at all: a full disk leaves the registry as it was.
void writeRegistry(const QList<QPair<QString, QString>>& lines) {
  QByteArray text;
  for (const auto& l : lines) text += (l.first + QLatin1Char('=') + l.second + QLatin1Char('\n')).toUtf8();
  base::ErrorTrap trap;
  if (!trap.run([&] { files::replaceHostContent(registryPath(), text); }))
    base::raise(trap.number() == 61 ? 61 : 75, base::tableText(3730).arg(registryPath(), trap.description()));
}

// Loaded modules stay loaded for the life of the process.
void* loadModule(const QString& hostPath) {
  static QHash<QString, void*> loaded;
  const QString key = QFileInfo(hostPath).absoluteFilePath();
  // Keyed by absolute path, so a relative and an absolute spelling of one file share a handle.
  if (void* h = loaded.value(key)) return h;
  // RTLD_NOW makes an unresolved function fail here as error 48 instead of in a later call;
  // RTLD_LOCAL keeps the entry points, named alike in every module, out of the others' symbol
  // lookup.
  void* h = dlopen(QFile::encodeName(key).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    // The loader's reason is English: it goes to the log, the user reads the module's name.
    const char* why = dlerror();
    qWarning("%s", why ? why : "dlopen failed");
    base::raise(48, base::tableText(3731).arg(key));
  }
  loaded.insert(key, h);
  return h;
}

void* entryPoint(void* module, const char* name, const QString& hostPath) {
  dlerror();
  void* f = dlsym(module, name);
  if (!f) base::raise(453, base::tableText(3732).arg(hostPath, QLatin1String(name)));
  return f;
}

}  // namespace

void setProgramFolder(const QString& hostFolder) { folderSetting() = hostFolder; }

QString programFolder() { return folderSetting().isEmpty() ? QDir::currentPath() : folderSetting(); }

QString registryPath() { return QDir(programFolder()).filePath(registryFileName()); }

void registerClass(const QString& classId, const QString& moduleHostPath) {
  const QFileInfo module(moduleHostPath);
  // A bare file name keeps the line valid when the whole program folder is moved, since
  // createInstance resolves it against the folder of the moment.
  const QString text = module.absolutePath() == QFileInfo(programFolder()).absoluteFilePath()
                           ? module.fileName()
                           : module.absoluteFilePath();
  QList<QPair<QString, QString>> lines = readRegistry();
  const QString id = classId.trimmed().toUpper();
  bool replaced = false;
  // No early exit: if the id appears on several lines, all of them get the new module.
  for (auto& l : lines)
    if (l.first == id) {
      l.second = text;
      replaced = true;
    }
  if (!replaced) lines.append({id, text});
  writeRegistry(lines);
}

void unregisterClass(const QString& classId) {
  QList<QPair<QString, QString>> lines = readRegistry();
  const QString id = classId.trimmed().toUpper();
  lines.removeIf([&](const QPair<QString, QString>& l) { return l.first == id; });
  writeRegistry(lines);
}

QString registeredModule(const QString& classId) {
  const QString id = classId.trimmed().toUpper();
  // The first matching line wins.
  for (const auto& l : readRegistry())
    if (l.first == id) return l.second;
  return QString();
}

QString moduleFileOf(const void* address) {
  Dl_info info;
  if (dladdr(address, &info) == 0 || !info.dli_fname) return QString();
  return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

long registerServer(const QString& moduleHostPath) {
  void* module = loadModule(moduleHostPath);
  auto fn = reinterpret_cast<RegisterFn>(entryPoint(module, "DllRegisterServer", moduleHostPath));
  return fn();
}

void* createInstance(const QString& classId, const char* interfaceId) {
  const QString text = registeredModule(classId);
  if (text.isEmpty())
    base::raise(429, base::tableText(3733).arg(classId));
  // The reverse of registerClass: a bare name is looked for in the program folder.
  const QString path = QFileInfo(text).isAbsolute() ? text : QDir(programFolder()).filePath(text);
  // Checked before loading so that a missing file gives 429, not the loader's 48.
  if (!QFileInfo(path).isFile())
    base::raise(429, base::tableText(3734).arg(path));
  void* module = loadModule(path);
  auto fn = reinterpret_cast<CreateFn>(entryPoint(module, "DllGetClassObject", path));
  // The id is passed in the registry's upper-case form. Its buffer lives only for this call, so a
  // module that keeps the id must copy it.
  void* object = fn(classId.trimmed().toUpper().toUtf8().constData(), interfaceId);
  if (!object)
    base::raise(430, base::tableText(3735).arg(path, classId, QLatin1String(interfaceId)));
  // The caller owns the object. CreateObject casts this void pointer straight to the interface, so
  // the module must return exactly that interface's pointer.
  return object;
}

}  // namespace com
