// The library file and library passwords; see the header.
#include "library/LibraryFile.h"

#include <tinyxml2.h>

#include "cipher/ValueCipher.h"
#include "core/AppPath.h"
#include "settings/CipherKeys.h"

namespace {

constexpr char kLibraryFileName[] = "library.xml";
constexpr char kEmptyList[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?><libraries/>";

QString TextOf(const char* text) {
    return text == nullptr ? QString() : QString::fromUtf8(text);
}

QByteArray Utf8(const QString& text) {
    return text.toUtf8();
}

CValueCipher LibraryCipher() {
    return CValueCipher(GetLibraryCipherKey().toULongLong(nullptr, 16));
}

void ReadFolders(LibraryInfo& info, const tinyxml2::XMLElement* element) {
    info.folders.clear();
    if (info.remote) {
        return;
    }
    for (const tinyxml2::XMLElement* folder = element->FirstChildElement("folder");
         folder != nullptr; folder = folder->NextSiblingElement("folder")) {
        info.folders << TextOf(folder->GetText());
    }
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
    ReadFolders(info, element);
    return true;
}

int ReadLibraryFile(const QString& path, QList<LibraryInfo>& list) {
    list.clear();
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.LoadFile(Utf8(path).constData()) != tinyxml2::XML_SUCCESS) {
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
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(kEmptyList) != tinyxml2::XML_SUCCESS) {
        return false;
    }
    tinyxml2::XMLElement* root = document.RootElement();
    root->SetAttribute("title", "All");
    for (const LibraryInfo& info : list) {
        AppendLibraryElement(root, info);
    }
    return document.SaveFile(Utf8(path).constData(), false) == tinyxml2::XML_SUCCESS;
}

QString ProtectLibraryPassword(const QString& password) {
    return LibraryCipher().EncryptText(password);
}

QString UnprotectLibraryPassword(const QString& protectedText) {
    if (protectedText.isEmpty()) {
        return QString();
    }
    return LibraryCipher().DecryptText(protectedText);
}
