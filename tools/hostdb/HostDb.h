#pragma once
// The host database stand-in: schema, row builders and the demo unit.

#include "tools/hostdb/Demo.h"
#include "tools/hostdb/Dictionary.h"
#include "tools/hostdb/Rows.h"
#include "tools/hostdb/Schema.h"
