; The Windows installer, made by tools/windows/build.sh with NSIS's makensis:
; an install for the user who runs it (no administrator), into
; %LOCALAPPDATA%\Programs\Korvane, with a Start-menu shortcut, an entry in
; the list of installed programs and, when chosen, a start at sign-in. The
; uninstaller removes what was installed and leaves the user's store
; (%USERPROFILE%\.korvane) alone.
;
; build.sh passes: BUILD (the build folder, holding korvane-setup.nsh with the
; names and version), ICON, FILES and UNFILES (the lines that install and
; remove the runnable folder's files), OUTFILE.
; `setup.exe /S` installs silently; /AUTOSTART picks the sign-in start then.

; A 64-bit installer for a 64-bit program (Wine here has no 32-bit side).
Target amd64-unicode
!include "${BUILD}/korvane-setup.nsh"
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "Korvane"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Korvane"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ShowInstDetails nevershow
BrandingText "Korvane ${KORVANE_VERSION}"
ShowUninstDetails nevershow

; The installer's own file properties.
VIProductVersion "${KORVANE_VERSION_QUAD}"
VIFileVersion "${KORVANE_VERSION_QUAD}"
VIAddVersionKey "ProductName" "${KORVANE_PRODUCT}"
VIAddVersionKey "CompanyName" "${KORVANE_COMPANY}"
VIAddVersionKey "FileDescription" "Korvane Setup"
VIAddVersionKey "FileVersion" "${KORVANE_VERSION}"
VIAddVersionKey "ProductVersion" "${KORVANE_VERSION}"
VIAddVersionKey "LegalCopyright" "All rights reserved by ${KORVANE_COMPANY}."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; The tree as wide as the page, so that the sign-in choice reads whole.
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\korvane.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Korvane" SectionProgram
    SectionIn RO
    !include "${FILES}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Korvane.lnk" "$INSTDIR\korvane.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Korvane"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${KORVANE_VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${KORVANE_COMPANY}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvane.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

    ; An install without the option below turns an earlier one's off.
    DeleteRegValue HKCU "${RUN_KEY}" "Korvane"
SectionEnd

Section /o "Start Korvane when I sign in" SectionSignIn
    WriteRegStr HKCU "${RUN_KEY}" "Korvane" '"$INSTDIR\korvane.exe"'
SectionEnd

LangString DESC_PROGRAM ${LANG_ENGLISH} "The program and the libraries it needs."
LangString DESC_SIGN_IN ${LANG_ENGLISH} "Korvane starts and watches your sites each time you sign in to Windows."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} $(DESC_PROGRAM)
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionSignIn} $(DESC_SIGN_IN)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/AUTOSTART" $1
    ${IfNot} ${Errors}
        SectionSetFlags ${SectionSignIn} ${SF_SELECTED}
    ${EndIf}
FunctionEnd

; Only what the installer put there: a folder the user chose may hold other
; files, and the store lives in the user's profile, never here.
Section "Uninstall"
    !include "${UNFILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Korvane.lnk"
    DeleteRegValue HKCU "${RUN_KEY}" "Korvane"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
