#include "VKIOPortConfiguration.h"

#include <QByteArray>
#include <QTextCodec>

#include <cstring>

void registerVKIOPortConfigurationMetaType()
{
    qRegisterMetaType<VKIOPortConfiguration>("VKIOPortConfiguration");
}

bool VKIOPortConfiguration::setText(char (&field)[kTextSize], const QString& text)
{
    std::memset(field, 0, sizeof field);
    // An embedded zero would end the text early on the other side.
    if (text.contains(QChar(0)))
        return false;
    // The same codec as QString::toLocal8Bit, with a count of what it had to replace.
    QTextCodec* codec = QTextCodec::codecForLocale();
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray local = codec->fromUnicode(text.constData(), text.size(), &state);
    // A lone surrogate at the end is held back as unfinished rather than counted as invalid.
    if (state.invalidChars != 0 || state.remainingChars != 0 || local.size() >= kTextSize)
        return false;
    std::memcpy(field, local.constData(), static_cast<size_t>(local.size()));
    return true;
}
