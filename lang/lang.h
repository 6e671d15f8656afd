// Texts by key from the language module that "Language/Language.ini" (beside the executable) names:
// section [language], key current, default "english.dll". A module is a shared library exporting,
// for each key, a symbol that points to the key's UTF-16 text.
#pragma once

#include <QByteArray>
#include <QString>

// The module file a Language.ini text names: "current" in section [language] (names and sections
// without regard to case), at most 259 characters, "english.dll" when it names none.
QString LanguageModuleName(const QByteArray& iniText);

// The current module's handle after following Language.ini (nullptr when none could be loaded).
// Run in full on every lookup, so a change of Language.ini takes effect at the next one.
void* GetLangModule();

// The text of key (UTF-16, zero-terminated, valid until the process ends). A key that the module
// lacks, or a missing module, gives the English text of the key (said once on stderr); a key that is
// not of the texts' form ("IDS_" and capitals, digits, underscores) gives an empty text unlooked-up.
const char16_t* GetLangString(const char* key);
