#include "mdbreader/Mdb.h"

#include <iconv.h>

namespace sorvane::mdbreader {

MdbPtr openDatabase(const std::string& path, int codePage)
{
    MdbPtr mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
    if (!mdb)
        return mdb;
    iconv_t cd = iconv_t(-1);
    if (mdb->f->jet_version == MDB_VER_JET3) {
        std::string cp = "CP" + std::to_string(codePage > 0 ? codePage : 1252);
        cd = iconv_open("UTF-8", cp.c_str());
    } else {
        cd = iconv_open("UTF-8", "UTF-16LE");
    }
    if (cd != iconv_t(-1)) {
        if (mdb->iconv_in != iconv_t(-1))
            iconv_close(mdb->iconv_in);
        mdb->iconv_in = cd;
    }
    return mdb;
}

TablePtr openTable(MdbCatalogEntry* entry)
{
    TablePtr t(mdb_read_table(entry));
    if (!t)
        return t;
    if (!mdb_read_columns(t.get()))
        return nullptr;
    return t;
}

} // namespace sorvane::mdbreader
