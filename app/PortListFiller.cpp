#include "PortListFiller.h"

#include <QComboBox>

#include <vector>

void PortListFiller::fill(QComboBox* box, EnumCall call, int bufferBytes)
{
    // clear() alone keeps a typed text when the box had no items.
    box->clear();
    box->clearEditText();
    if (!call || bufferBytes < 2)
        return;
    std::vector<char16_t> buffer(static_cast<size_t>(bufferBytes) / 2, u'\0');
    if (call(buffer.data(), bufferBytes, nullptr) == 0)
        return;
    // The first item added becomes current and shows in the edit field.
    box->addItems(entries(buffer.data(), bufferBytes));
}

QStringList PortListFiller::entries(const char16_t* buffer, int sizeBytes)
{
    QStringList list;
    if (!buffer || sizeBytes < 2)
        return list;
    const int units = sizeBytes / 2;
    int start = 0;
    while (start < units && buffer[start] != u'\0') {
        int end = start;
        while (end < units && buffer[end] != u'\0')
            ++end;
        if (end == units)
            break;  // no terminating zero inside the buffer: not a whole entry
        list << QString::fromUtf16(buffer + start, end - start);
        start = end + 1;
    }
    return list;
}

bool PortListFiller::addUnique(QComboBox* box, const QString& text)
{
    if (text.trimmed().isEmpty())
        return false;
    if (box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return false;
    box->addItem(text);
    return true;
}
