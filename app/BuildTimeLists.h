// Which port kinds and test pages this build offers. A kind or page is offered when its
// bracketed tag ("[COM]") occurs in the list text; nothing else in the text is read.
#ifndef BUILDTIMELISTS_H
#define BUILDTIMELISTS_H

constexpr const char* enabledPortKinds = "(\"[PRN],[COM],[TCP],[USB],[LPT],[FILE]\")";
constexpr const char* defaultPortKind = "(\"[USB]\")";
constexpr const char* enabledDetailPages = "(\"[Normal],[Text],[Barcode],[QRCode],[Image],[Cmd]\")";
constexpr const char* defaultDetailPage = "(\"[Text]\")";

// True when the tag, brackets included, occurs in the list text.
bool listNamesTag(const char* list, const char* tag);

#endif
