// Arbitrary text as the wire form of a user record: decoding must never crash, and once a record
// has been through the text form, encoding and decoding it again must change nothing.

#include "SecUserInfo.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TzSecUserInfo record =
        StringToRec(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString text = RecToString(record);
    const TzSecUserInfo reread = StringToRec(text);
    if (!(reread == record) || RecToString(reread) != text)
        std::abort();
    return 0;
}
