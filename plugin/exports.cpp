// The shared library the host loads: the module's code with only the two
// entries visible (see unNewPlugDefine.h).
#include "plugin/unNewPlugDefine.h"
