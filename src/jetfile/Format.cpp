// Placeholder unit so the library has a translation unit from the start.
#include "jetfile/PageStore.h"
