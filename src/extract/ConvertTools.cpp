// Byte and string helpers (first version: declarations only are used).
#include "extract/ConvertTools.h"
