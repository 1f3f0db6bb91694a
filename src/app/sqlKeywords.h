#pragma once
// The fixed vocabulary of SQL words that completion offers beside a loaded
// database's table and column names.
#include <QStringList>
#include <memory>

class TSQLKeyWords {
public:
    TSQLKeyWords();
    // The 232 words in their fixed order; never changed once built.
    QStringList KeyWords;
};

// The one table of the process. Set by the main window while it is created
// and kept until the process ends.
extern std::unique_ptr<TSQLKeyWords> SQLKeyWordTable;
