; The Windows installer, made by scripts/package.sh with Debian's makensis:
;   makensis -DVERSION=x.y.z -DSTAGE=folder -DOUTFILE=setup.exe Olvar.nsi
; STAGE holds the files as the zip has them: VST3/Olvar.vst3, Olvar.exe, olvar-render.exe,
; README.txt, LICENSE.txt and licenses/. The VST3 bundle goes where every Windows host looks
; (Common Files\VST3), the rest under Program Files\RAVEK-AUDIO\Olvar. /S installs and
; uninstalls silently. An installed version, older or the same, is uninstalled first.

!ifndef VERSION | STAGE | OUTFILE
    !error "VERSION, STAGE and OUTFILE must be defined (-DVERSION=... -DSTAGE=... -DOUTFILE=...)"
!endif

Unicode true
; A 64-bit installer: 64-bit Windows runs it natively, and so does Debian's 64-bit-only Wine.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define PUBLISHER "RAVEK-AUDIO"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Olvar"

Name "Olvar ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PUBLISHER}\Olvar"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PUBLISHER} Olvar ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Olvar"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "Olvar ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}, GNU GPL version 3 or later"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

; The installed version's own uninstaller, run in place (_?=) so that this waits for it.
Section "-Previous version"
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\uninstall.exe"
        DetailPrint "Removing the installed version from $0"
        ExecWait '"$0\uninstall.exe" /S _?=$0'
        Delete "$0\uninstall.exe"
        RMDir "$0"
    ${EndIf}
SectionEnd

Section "VST3 plug-in" SectionVst3
    SetOutPath "$COMMONFILES64\VST3"
    File /r "${STAGE}/VST3/Olvar.vst3"
SectionEnd

Section "Standalone app" SectionStandalone
    SetOutPath "$INSTDIR"
    File "${STAGE}/Olvar.exe"
    CreateShortcut "$SMPROGRAMS\Olvar.lnk" "$INSTDIR\Olvar.exe"
SectionEnd

Section "Command-line tool (olvar-render)" SectionRenderTool
    SetOutPath "$INSTDIR"
    File "${STAGE}/olvar-render.exe"
SectionEnd

; Always: the licences, the uninstaller and its entry in the system's list of programs.
Section "-Licences and uninstaller"
    SetOutPath "$INSTDIR"
    File "${STAGE}/README.txt"
    File "${STAGE}/olvar-manual.html"
    CreateShortcut "$SMPROGRAMS\Olvar manual.lnk" "$INSTDIR\olvar-manual.html"
    File "${STAGE}/LICENSE.txt"
    File /r "${STAGE}/licenses"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    ${GetSize} "$COMMONFILES64\VST3\Olvar.vst3" "/S=0K" $3 $1 $2
    IntOp $0 $0 + $3

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Olvar"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer made, and the folders it made once they are empty.
Section "Uninstall"
    RMDir /r "$COMMONFILES64\VST3\Olvar.vst3"
    RMDir "$COMMONFILES64\VST3"
    Delete "$SMPROGRAMS\Olvar.lnk"
    Delete "$SMPROGRAMS\Olvar manual.lnk"

    Delete "$INSTDIR\Olvar.exe"
    Delete "$INSTDIR\olvar-render.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\olvar-manual.html"
    Delete "$INSTDIR\LICENSE.txt"
    RMDir /r "$INSTDIR\licenses"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${PUBLISHER}"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
