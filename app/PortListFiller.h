// Fills the window's port lists from the SDK's enumeration calls, and adds found devices to
// the lists that searches fill.
#ifndef PORTLISTFILLER_H
#define PORTLISTFILLER_H

#include <QString>
#include <QStringList>

class QComboBox;

class PortListFiller {
public:
    // The shape of Port_EnumCom and its siblings.
    using EnumCall = int (*)(char16_t* buffer, int sizeBytes, int* required);

    // Replaces the box's items, and whatever was typed into it, by what call lists into a
    // zeroed buffer of bufferBytes; the first entry becomes current. Nothing found leaves
    // the box empty.
    static void fill(QComboBox* box, EnumCall call, int bufferBytes);

    // The zero-terminated UTF-16 texts at the start of buffer, up to the first empty one.
    // Never reads past sizeBytes, even when the list lacks its closing empty text.
    static QStringList entries(const char16_t* buffer, int sizeBytes);

    // Appends text unless it is empty, only white space, or already an item (compared
    // case-sensitively). Returns whether it was added.
    static bool addUnique(QComboBox* box, const QString& text);
};

#endif
