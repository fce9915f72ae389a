// What Windows reads of korvane.exe before the program runs: the file
// properties Explorer shows, the manifest that sets how the program is
// treated, and, in a release build, no symbols or debug sections.
#include "config/build_config.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QXmlStreamReader>

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// Opens the built program as a plain file, without starting it, and checks what is stored inside
// it. The tests share only this path, and each goes through its own reader: the version block is
// fetched whole and then queried by key, the manifest is copied out as raw bytes and then parsed,
// and the PE headers are walked by hand. The readers do not assert. They report failure as an
// empty result, a placeholder, an error text or a cleared flag, so a test has to look at that
// before it trusts the rest.
const QString program = QStringLiteral(KORVANE_PROGRAM);

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// The whole VERSIONINFO block of `path`; empty when it has none.
QByteArray version_info(const QString &path)
{
    const std::wstring file = native(path);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return {};
    QByteArray info(int(size), '\0');
    // The block is zero-filled at the size Windows reported. A failure here gives the same empty
    // result as a file without version information, so callers have one case to test.
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, info.data()))
        return {};
    return info;
}

// One value of the US English, Unicode string table.
QString version_string(QByteArray &info, const QString &name)
{
    // For ProductName the key becomes \StringFileInfo\040904B0\ProductName. A value stored under
    // another language or code page is not found by it.
    const std::wstring key = (QStringLiteral("\\StringFileInfo\\040904B0\\") + name).toStdWString();
    void *value = nullptr;
    UINT length = 0;
    // The pointer handed back lies inside info, so nothing is freed here and info must stay alive
    // until the text is copied. A missing or empty value turns into a visible placeholder, which
    // then shows up in the failed comparison.
    if (!::VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0)
        return QStringLiteral("<none>");
    return QString::fromWCharArray(static_cast<const wchar_t *>(value));
}

// The manifest Windows reads at start: resource 1 of type RT_MANIFEST.
QByteArray manifest(const QString &path)
{
    const std::wstring file = native(path);
    // Mapped as data: no code of the program runs and its imports are not resolved, yet the
    // resource calls below accept the handle.
    const HMODULE module = ::LoadLibraryExW(
        file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return {};
    QByteArray text;
    if (const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const HGLOBAL loaded = ::LoadResource(module, found);
        const DWORD size = ::SizeofResource(module, found);
        // This makes a deep copy, which has to happen before FreeLibrary: the locked pointer
        // refers to the mapped module and is invalid once that is unmapped.
        if (loaded && size > 0)
            text = QByteArray(static_cast<const char *>(::LockResource(loaded)), int(size));
    }
    ::FreeLibrary(module);
    return text;
}

// What the manifest says, read the way Windows reads it: by namespace and
// element name, not by its look.
struct Manifest {
    QString error;
    QSet<QString> supported_os;
    QStringList dependencies; // "name version"
    QString execution_level;
    QString dpi_aware;
    QString dpi_awareness;
    QString long_path_aware;
};

Manifest read_manifest(const QByteArray &text)
{
    const QString asm_v1 = QStringLiteral("urn:schemas-microsoft-com:asm.v1");
    const QString asm_v3 = QStringLiteral("urn:schemas-microsoft-com:asm.v3");
    const QString settings_2005 =
        QStringLiteral("http://schemas.microsoft.com/SMI/2005/WindowsSettings");
    const QString settings_2016 =
        QStringLiteral("http://schemas.microsoft.com/SMI/2016/WindowsSettings");
    Manifest found;
    QXmlStreamReader xml(text);
    // Names of the elements open at this point, outermost first. Each start element is pushed and
    // must be popped exactly once, or the dependentAssembly test below would see elements that are
    // already closed.
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            path.removeLast();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        path.append(xml.name().toString());
        const QString ns = xml.namespaceUri().toString();
        const QString name = xml.name().toString();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == QLatin1String("supportedOS")) {
            // Lower case makes the comparison independent of how the identifiers are written.
            // Being a set, it also ignores their order and repeats.
            found.supported_os.insert(attributes.value(QLatin1String("Id")).toString().toLower());
        } else if (ns == asm_v1 && name == QLatin1String("assemblyIdentity") &&
                   path.contains(QLatin1String("dependentAssembly"))) {
            // The manifest's own identity uses the same element name directly under the root, so
            // only one with dependentAssembly among its open ancestors counts. A list keeps
            // repeats, so an extra dependency makes the test's comparison fail.
            found.dependencies.append(attributes.value(QLatin1String("name")).toString() +
                                      QLatin1Char(' ') +
                                      attributes.value(QLatin1String("version")).toString());
        } else if (ns == asm_v3 && name == QLatin1String("requestedExecutionLevel")) {
            found.execution_level = attributes.value(QLatin1String("level")).toString();
        } else if (ns == settings_2005 && name == QLatin1String("dpiAware")) {
            found.dpi_aware = xml.readElementText().trimmed();
            // readElementText has already consumed the end tag, so the loop will not see it and
            // the name is popped here. The two branches below do the same.
            path.removeLast();
        } else if (ns == settings_2016 && name == QLatin1String("dpiAwareness")) {
            found.dpi_awareness = xml.readElementText().trimmed();
            path.removeLast();
        } else if (ns == settings_2016 && name == QLatin1String("longPathAware")) {
            found.long_path_aware = xml.readElementText().trimmed();
            path.removeLast();
        }
    }
    // A parse error also ends the loop, and whatever was collected before it stays in the result.
    // An empty text ends up here too.
    if (xml.hasError())
        found.error = xml.errorString();
    return found;
}

// The PE file's COFF header and section names.
struct Image {
    // Set only after every section header has been read. On an early return the other fields may
    // be defaults or only partly filled.
    bool valid = false;
    DWORD symbol_table = 0;
    DWORD symbols = 0;
    QStringList sections;
};

Image read_image(const QString &path)
{
    Image image;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return image;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < int(sizeof(IMAGE_DOS_HEADER)))
        return image;
    IMAGE_DOS_HEADER dos{};
    // Copied into a local structure, here and for the headers below, because an offset in the file
    // gives no promise of alignment.
    std::memcpy(&dos, bytes.constData(), sizeof dos);
    IMAGE_NT_HEADERS64 nt{};
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0 ||
        bytes.size() < dos.e_lfanew + int(sizeof nt))
        return image;
    std::memcpy(&nt, bytes.constData() + dos.e_lfanew, sizeof nt);
    if (nt.Signature != IMAGE_NT_SIGNATURE)
        return image;
    image.symbol_table = nt.FileHeader.PointerToSymbolTable;
    image.symbols = nt.FileHeader.NumberOfSymbols;
    // The section table follows the optional header, whose size is taken from the file and not
    // from the structure. With e_lfanew 128 and an optional header of 240 bytes, it starts at 128
    // + 24 + 240 = 392, and the third 40-byte entry at 472.
    const int first = dos.e_lfanew + int(offsetof(IMAGE_NT_HEADERS64, OptionalHeader)) +
                      nt.FileHeader.SizeOfOptionalHeader;
    for (int i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section{};
        const int at = first + i * int(sizeof section);
        if (bytes.size() < at + int(sizeof section))
            return image;
        std::memcpy(&section, bytes.constData() + at, sizeof section);
        // A name that fills all eight bytes has no terminator, so the length is capped at the
        // field's size.
        image.sections.append(QString::fromLatin1(
            reinterpret_cast<const char *>(section.Name),
            int(qstrnlen(reinterpret_cast<const char *>(section.Name), IMAGE_SIZEOF_SHORT_NAME))));
    }
    image.valid = true;
    return image;
}

} // namespace

class TestWindowsExecutable : public QObject {
    Q_OBJECT

private slots:
    // Explorer's properties and the task manager name the program, its
    // maker and its version as the About box does.
    void file_properties_name_the_program_as_the_about_box_does()
    {
        QByteArray info = version_info(program);
        QVERIFY2(!info.isEmpty(), "korvane.exe has no version information");
        QCOMPARE(version_string(info, QStringLiteral("ProductName")),
                 korvane::build::product_name());
        QCOMPARE(version_string(info, QStringLiteral("CompanyName")),
                 korvane::build::company_name());
        QCOMPARE(version_string(info, QStringLiteral("ProductVersion")), korvane::build::version());
        QCOMPARE(version_string(info, QStringLiteral("FileVersion")), korvane::build::version());
        QCOMPARE(version_string(info, QStringLiteral("FileDescription")),
                 QStringLiteral("Korvane"));
        QCOMPARE(version_string(info, QStringLiteral("OriginalFilename")),
                 QStringLiteral("korvane.exe"));

        // The numbers Windows compares (an installer, an update): 1.4 is 1.4.0.0.
        void *value = nullptr;
        UINT length = 0;
        QVERIFY(::VerQueryValueW(info.data(), L"\\", &value, &length));
        QCOMPARE(length, UINT(sizeof(VS_FIXEDFILEINFO)));
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
        QCOMPARE(fixed->dwSignature, DWORD(0xFEEF04BD));
        const QStringList parts = korvane::build::version().split(QLatin1Char('.'));
        // Parts missing from the version count as 0, since value() gives an empty string past the
        // end and toUInt() turns that into 0.
        const auto part = [&parts](int i) { return DWORD(parts.value(i).toUInt()); };
        // Two 16-bit parts are packed in each DWORD. Version 1.4.2 gives 0x00010004 in the upper
        // one and 0x00020000 in the lower.
        QCOMPARE(fixed->dwFileVersionMS, (part(0) << 16) | part(1));
        QCOMPARE(fixed->dwFileVersionLS, (part(2) << 16) | part(3));
        QCOMPARE(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        QCOMPARE(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
        QCOMPARE(fixed->dwFileType, DWORD(VFT_APP));
    }

    void the_manifest_declares_what_the_program_handles()
    {
        const QByteArray text = manifest(program);
        QVERIFY2(!text.isEmpty(), "korvane.exe has no manifest");
        const Manifest found = read_manifest(text);
        // Checked first, because a manifest that breaks off midway could still have filled some of
        // the fields compared below.
        QVERIFY2(found.error.isEmpty(), qPrintable(found.error));
        // Windows 7, 8, 8.1 and 10/11: what Qt 5.15 runs on.
        const QSet<QString> versions{
            QStringLiteral("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"),
            QStringLiteral("{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"),
            QStringLiteral("{1f676c76-80e1-4239-95bb-83d0f6d0da78}"),
            QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"),
        };
        QCOMPARE(found.supported_os, versions);
        QCOMPARE(found.dependencies,
                 QStringList{QStringLiteral("Microsoft.Windows.Common-Controls 6.0.0.0")});
        QCOMPARE(found.execution_level, QStringLiteral("asInvoker"));
        // Per monitor, in both the old and the new spelling.
        QCOMPARE(found.dpi_aware, QStringLiteral("true/pm"));
        // The element may hold a list in order of preference, and only its first entry is checked:
        // "PerMonitorV2, PerMonitor" passes, "System, PerMonitor" does not. Splitting an empty
        // text still yields one empty entry, so first() is valid and the check fails normally.
        QVERIFY2(found.dpi_awareness.split(QLatin1Char(','))
                     .first()
                     .trimmed()
                     .startsWith(QLatin1String("PerMonitor")),
                 qPrintable(found.dpi_awareness));
        QCOMPARE(found.long_path_aware, QStringLiteral("true"));
    }

    void a_release_build_carries_no_symbols()
    {
#ifndef KORVANE_RELEASE_BUILD
        QSKIP("symbols are kept in builds other than Release");
#else
        const Image image = read_image(program);
        // Has to come before the rest: an image that could not be read has zero symbols and no
        // sections, and would pass every check below.
        QVERIFY2(image.valid, qPrintable(program));
        QCOMPARE(image.symbols, DWORD(0));
        QCOMPARE(image.symbol_table, DWORD(0));
        // Long section names (".debug_info") need the symbols' string table:
        // a stripped file names its sections in eight characters.
        for (const QString &section : image.sections)
            QVERIFY2(!section.startsWith(QLatin1Char('/')) &&
                         !section.startsWith(QLatin1String(".debug")),
                     qPrintable(image.sections.join(QLatin1Char(' '))));
#endif
    }
};

KORVANE_TEST_MAIN(TestWindowsExecutable)
#include "test_windows_executable.moc"
