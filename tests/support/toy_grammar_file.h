#pragma once

#include "grammar_table_writer.h"
#include "toy_grammar.h"

#include <QFile>
#include <QString>

namespace toy {

// Writes the compiled table of the toy grammar to the file (a test's stand-in for a
// language's grammar table); false when it could not be written.
inline bool write_table_file(const QString &path)
{
    const std::vector<std::uint8_t> bytes = write_grammar_table(tables());
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
           && file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace toy
