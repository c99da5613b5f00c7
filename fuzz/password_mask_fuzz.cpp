#include "model/password_mask.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The input is a password in UTF-8, a NUL byte, and a server's text as raw UTF-16 (lone
// surrogates, runs of marks, invisible characters and line breaks of every kind). Whatever the
// text holds, the mask ends within its bounds, and masking its lines one by one, an occurrence
// broken over them joining them, gives the text masked whole, parted at its line ends.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint8_t *const end = data + size;
    const uint8_t *const nul = static_cast<const uint8_t *>(std::memchr(data, 0, size));
    const uint8_t *const text_begin = nul ? nul + 1 : end;
    const t_password_mask mask(
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype((nul ? nul : end) - data)));
    QString text(qsizetype(end - text_begin) / 2, Qt::Uninitialized);
    std::memcpy(text.data(), text_begin, size_t(text.size()) * sizeof(QChar));

    const QString masked = mask.masked(text);
    if (mask.masked(text.split(QLatin1Char('\n'))).join(QLatin1Char('\n')) != masked)
        std::abort();
    return 0;
}
