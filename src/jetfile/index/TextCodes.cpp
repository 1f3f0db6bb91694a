#include "jetfile/index/TextCodes.h"

namespace sorvane::jetfile::index {

namespace {

// Jet 3, General (0x409): from the text indexes of the Northwind sample and
// the relations test file, both written by Access 97.
constexpr TextCode kJet3General[] = {
    {U'\x20', 0x11}, {U'\x26', 0x17}, {U'\x27', 0x18}, {U'\x28', 0x19}, {U'\x29', 0x1a}, {U'\x2c', 0x1d},
    {U'\x2d', 0x1e}, {U'\x2e', 0x1f}, {U'\x2f', 0x20}, {U'\x30', 0x56}, {U'\x31', 0x57}, {U'\x32', 0x58},
    {U'\x33', 0x59}, {U'\x34', 0x5a}, {U'\x35', 0x5b}, {U'\x36', 0x5c}, {U'\x37', 0x5d}, {U'\x38', 0x5e},
    {U'\x39', 0x5f}, {U'\x41', 0x60}, {U'\x42', 0x61}, {U'\x43', 0x62}, {U'\x44', 0x64}, {U'\x45', 0x66},
    {U'\x46', 0x67}, {U'\x47', 0x68}, {U'\x48', 0x69}, {U'\x49', 0x6a}, {U'\x4a', 0x6b}, {U'\x4b', 0x6c},
    {U'\x4c', 0x6d}, {U'\x4d', 0x6f}, {U'\x4e', 0x70}, {U'\x4f', 0x72}, {U'\x50', 0x73}, {U'\x51', 0x74},
    {U'\x52', 0x75}, {U'\x53', 0x76}, {U'\x54', 0x77}, {U'\x55', 0x78}, {U'\x56', 0x7a}, {U'\x57', 0x7b},
    {U'\x58', 0x7c}, {U'\x59', 0x7d}, {U'\x5a', 0x7e}, {U'\x5f', 0x2c}, {U'\x61', 0x60}, {U'\x62', 0x61},
    {U'\x63', 0x62}, {U'\x64', 0x64}, {U'\x65', 0x66}, {U'\x66', 0x67}, {U'\x67', 0x68}, {U'\x68', 0x69},
    {U'\x69', 0x6a}, {U'\x6a', 0x6b}, {U'\x6b', 0x6c}, {U'\x6c', 0x6d}, {U'\x6d', 0x6f}, {U'\x6e', 0x70},
    {U'\x6f', 0x72}, {U'\x70', 0x73}, {U'\x71', 0x74}, {U'\x72', 0x75}, {U'\x73', 0x76}, {U'\x74', 0x77},
    {U'\x75', 0x78}, {U'\x76', 0x7a}, {U'\x77', 0x7b}, {U'\x78', 0x7c}, {U'\x79', 0x7d}, {U'\x7a', 0x7e},
    {U'\xf8', 0x81},
};

// Jet 4, General in its Access 2000 form (0x409, version 0): from the
// catalogue and relationship indexes of the Access 2000 and 2003 files.
constexpr TextCode kJet4GeneralLegacy[] = {
    {U'\x30', 0x36}, {U'\x31', 0x38}, {U'\x32', 0x3a}, {U'\x33', 0x3c}, {U'\x41', 0x4a}, {U'\x42', 0x4c},
    {U'\x43', 0x4d}, {U'\x44', 0x4f}, {U'\x45', 0x51}, {U'\x46', 0x53}, {U'\x47', 0x55}, {U'\x49', 0x59},
    {U'\x4a', 0x5b}, {U'\x4c', 0x5e}, {U'\x4d', 0x60}, {U'\x4e', 0x62}, {U'\x4f', 0x64}, {U'\x50', 0x66},
    {U'\x51', 0x68}, {U'\x52', 0x69}, {U'\x53', 0x6b}, {U'\x54', 0x6d}, {U'\x55', 0x6f}, {U'\x56', 0x71},
    {U'\x61', 0x4a}, {U'\x62', 0x4c}, {U'\x63', 0x4d}, {U'\x64', 0x4f}, {U'\x65', 0x51}, {U'\x66', 0x53},
    {U'\x67', 0x55}, {U'\x68', 0x57}, {U'\x69', 0x59}, {U'\x6a', 0x5b}, {U'\x6c', 0x5e}, {U'\x6d', 0x60},
    {U'\x6e', 0x62}, {U'\x6f', 0x64}, {U'\x70', 0x66}, {U'\x72', 0x69}, {U'\x73', 0x6b}, {U'\x74', 0x6d},
    {U'\x75', 0x6f}, {U'\x76', 0x71}, {U'\x77', 0x73}, {U'\x78', 0x75}, {U'\x79', 0x76},
};

} // namespace

std::span<const TextCode> textCodes(int jetVersion, SortOrder sort)
{
    if (sort != SortOrder{0x409, 0})
        return {};
    if (jetVersion >= 4)
        return kJet4GeneralLegacy;
    return kJet3General;
}

} // namespace sorvane::jetfile::index
