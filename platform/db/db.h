// The database engine layer in one include: databases, table definitions,
// fields, recordsets and the constants of the original engine.
#pragma once

#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/recordset.h"
#include "platform/db/tabledef.h"
#include "platform/db/transaction.h"
#include "platform/db/types.h"
