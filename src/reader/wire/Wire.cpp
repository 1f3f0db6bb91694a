#include "reader/wire/Wire.h"
