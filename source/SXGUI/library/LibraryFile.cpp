// The library file and library passwords; see the header.
#include "library/LibraryFile.h"

#include <tinyxml2.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "cipher/ValueCipher.h"
#include "core/AppPath.h"
#include "log/Logger.h"
#include "settings/CipherKeys.h"
#include "system/PrivateFileSave.h"

namespace {

// Keeps the list of libraries as an XML file and converts library passwords to and from their
// protected form. Each library passes through AppendLibraryElement on the way out and
// ReadLibraryElement on the way in, so a field added to one needs its match in the other.
// ReadLibraryFile only reads, whereas LoadLibraryDocument also replaces a missing or damaged file
// with an empty list. Both ways of writing end in SaveLibraryDocument. Passwords are stored as
// given, so callers must protect them first.
constexpr char kLibraryFileName[] = "library.xml";
constexpr char kEmptyList[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?><libraries/>";

QString TextOf(const char* text) {
    // tinyxml2 gives null both for a missing attribute and for an element without text; both read
    // as an empty string.
    return text == nullptr ? QString() : QString::fromUtf8(text);
}

QByteArray Utf8(const QString& text) {
    // Callers use constData() within the same expression. The array is a temporary, so a pointer
    // kept beyond that statement would dangle.
    return text.toUtf8();
}

CValueCipher LibraryCipher() {
    // The key is kept as hexadecimal text: "ff" would become 255.
    return CValueCipher(GetLibraryCipherKey().toULongLong(nullptr, 16));
}

void ReadFolders(LibraryInfo& info, const tinyxml2::XMLElement* element) {
    // Cleared before the remote test, so a reused info that turns out to be remote does not keep
    // the folders of the library it held before.
    info.folders.clear();
    if (info.remote) {
        return;
    }
    for (const tinyxml2::XMLElement* folder = element->FirstChildElement("folder");
         folder != nullptr; folder = folder->NextSiblingElement("folder")) {
        info.folders << TextOf(folder->GetText());
    }
}

// Moves a damaged file out of the way under a name of its own; empty when it
// cannot move.
QString KeepAside(const QString& path) {
    QString reason;
    const QString target = MoveBrokenFileAside(path, QDateTime::currentDateTime(), &reason);
    if (target.isEmpty()) {
        SX_LOG("Cannot move the damaged library file " + path + " aside: " + reason);
        return QString();
    }
    SX_LOG("The damaged library file was kept as " + target + ".");
    return target;
}

bool MakeEmptyList(tinyxml2::XMLDocument& document) {
    // Parsing drops whatever the document held, including the remains of a failed load, and leaves
    // a root for the attribute below.
    if (document.Parse(kEmptyList) != tinyxml2::XML_SUCCESS) {
        return false;
    }
    document.RootElement()->SetAttribute("title", "All");
    return true;
}

}  // namespace

QString LibraryFilePath() {
    return GetPrivatePath(QString::fromLatin1(kLibraryFileName));
}

tinyxml2::XMLElement* AppendLibraryElement(tinyxml2::XMLElement* root, const LibraryInfo& info) {
    tinyxml2::XMLElement* element = root->InsertNewChildElement("library");
    element->SetAttribute("id", info.id);
    element->SetAttribute("title", Utf8(info.title).constData());
    element->SetAttribute("share", info.share);
    element->SetAttribute("allowDownload", info.allowDownload);
    element->SetAttribute("password", Utf8(info.password).constData());
    element->SetAttribute("remote", info.remote);
    element->SetAttribute("ip", Utf8(info.ip).constData());
    element->SetAttribute("port", int(info.port));
    // Written even when empty; it then reads back as an empty comment.
    element->InsertNewChildElement("comment")->SetText(Utf8(info.comment).constData());
    if (!info.remote) {
        for (const QString& folder : info.folders) {
            element->InsertNewChildElement("folder")->SetText(Utf8(folder).constData());
        }
    }
    return element;
}

bool ReadLibraryElement(LibraryInfo& info, const tinyxml2::XMLElement* element) {
    info.id = element->UnsignedAttribute("id", 0);
    info.title = TextOf(element->Attribute("title"));
    info.share = element->BoolAttribute("share", false);
    info.allowDownload = element->BoolAttribute("allowDownload", false);
    info.password = TextOf(element->Attribute("password"));
    info.remote = element->BoolAttribute("remote", false);
    info.port = element->UnsignedAttribute("port", 0);
    info.ip = TextOf(element->Attribute("ip"));
    const tinyxml2::XMLElement* comment = element->FirstChildElement("comment");
    info.comment = comment == nullptr ? QString() : TextOf(comment->GetText());
    // Must follow the reading of "remote", since ReadFolders decides by that field whether to take
    // the folders.
    ReadFolders(info, element);
    return true;
}

int ReadLibraryFile(const QString& path, QList<LibraryInfo>& list) {
    list.clear();
    // Whitespace is preserved so that a folder name with leading or trailing spaces comes back as
    // it was written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.LoadFile(Utf8(path).constData()) != tinyxml2::XML_SUCCESS) {
        // The list is already empty here, so a caller cannot tell an unreadable file from one with
        // no libraries by the 0 alone.
        return 0;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr) {
        return 0;
    }
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        LibraryInfo info;
        ReadLibraryElement(info, element);
        list << info;
    }
    return list.size();
}

bool WriteLibraryFile(const QString& path, const QList<LibraryInfo>& list) {
    // Built from nothing, so whatever the old file held beyond the given list is gone after the
    // save.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!MakeEmptyList(document)) {
        return false;
    }
    for (const LibraryInfo& info : list) {
        AppendLibraryElement(document.RootElement(), info);
    }
    return SaveLibraryDocument(document, path);
}

LibraryLoadResult LoadLibraryDocument(tinyxml2::XMLDocument& document, const QString& path) {
    LibraryLoadResult result;
    const tinyxml2::XMLError loaded = document.LoadFile(Utf8(path).constData());
    // The root is tested too, because a file holding only a comment parses without error but has
    // no place for libraries.
    if (loaded == tinyxml2::XML_SUCCESS && document.RootElement() != nullptr) {
        return result;
    }
    result.state = LibraryLoadResult::Created;
    // A file of zero bytes exists but does not parse, so it counts as Damaged; a path with no file
    // stays Created.
    if (loaded != tinyxml2::XML_ERROR_FILE_NOT_FOUND && QFileInfo::exists(path)) {
        result.state = LibraryLoadResult::Damaged;
        result.keptAs = KeepAside(path);
    }
    // Done even when the damaged file could not be moved, so the caller gets a usable root in
    // memory in either case.
    MakeEmptyList(document);
    if (result.state == LibraryLoadResult::Damaged && result.keptAs.isEmpty()) {
        // Writing over a file that could not move would lose it.
        result.writeError = QStringLiteral("the damaged file could not be moved aside");
        return result;
    }
    // A failed save shows only in writeError; the state stays as set and the document still holds
    // the empty list.
    SaveLibraryDocument(document, path, &result.writeError);
    return result;
}

bool SaveLibraryDocument(const tinyxml2::XMLDocument& document, const QString& path,
                         QString* error) {
    tinyxml2::XMLPrinter printer(nullptr, false);
    document.Print(&printer);
    QString reason;
    // CStrSize counts the closing zero byte, so 101 means 100 bytes of text; without the
    // subtraction the zero would end up in the file.
    if (SavePrivateFile(path, QByteArray(printer.CStr(), printer.CStrSize() - 1), &reason)) {
        return true;
    }
    SX_LOG("Cannot write the library file " + path + ": " + reason);
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

uint NextFreeLibraryId(const tinyxml2::XMLElement* root, uint candidate) {
    QSet<uint> used;
    for (const tinyxml2::XMLElement* element = root == nullptr ? nullptr
                                                               : root->FirstChildElement();
         element != nullptr; element = element->NextSiblingElement()) {
        used.insert(element->UnsignedAttribute("id", 0));
    }
    // With ids 5 and 6 in use, candidate 5 gives 7. After 4294967295 the unsigned count wraps to
    // 0, and the second test ends the loop there instead of starting over from the low ids.
    while (used.contains(candidate) && candidate != 0) {
        ++candidate;
    }
    return candidate;
}

QString ProtectLibraryPassword(const QString& password) {
    return LibraryCipher().EncryptText(password);
}

QString UnprotectLibraryPassword(const QString& protectedText) {
    // An empty text stands for no password and skips the cipher. Registe passes text from the
    // network through here, so the input need not be a form this program made.
    if (protectedText.isEmpty()) {
        return QString();
    }
    return LibraryCipher().DecryptText(protectedText);
}
