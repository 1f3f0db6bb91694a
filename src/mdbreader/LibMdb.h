#pragma once
// mdbtools.h includes glib and iconv inside its extern "C" block; glib's C++
// parts must be seen first, outside it.
#include <glib.h>
#include <iconv.h>
#include <locale.h>
#include <mdbtools.h>
