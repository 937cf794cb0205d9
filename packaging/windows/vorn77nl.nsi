; The Windows installer of Vorn 77 NL, built by scripts/package-windows.sh with Debian's NSIS (makensis).
;   the VST3     %CommonProgramFiles%\VST3\Vorn 77 NL.vst3, where Windows hosts look for VST3 plug-ins
;   the app, vorn-render.exe and the licences   %ProgramFiles%\Oskvar\Vorn 77 NL, with a Start-menu entry
; An uninstaller is registered in Windows' list of installed apps. Both run silently with /S.
; The script defines VERSION, BUILD (the Windows build folder), LICENCES (a folder of licence texts) and OUTFILE.

; A 64-bit installer: it runs where the 64-bit plug-in does, and sees the 64-bit folders and registry as they are.
Target amd64-unicode
!include "FileFunc.nsh"

!define PRODUCT "Vorn 77 NL"
!define PUBLISHER "Oskvar Audio Engineering"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorn77NL"
!define ARTEFACTS "${BUILD}\Vorn77_artefacts\Release"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Oskvar\${PRODUCT}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "${PRODUCT}"
    SetShellVarContext all

    SetOutPath "$COMMONFILES64\VST3"
    File /r "${ARTEFACTS}\VST3\${PRODUCT}.vst3"

    SetOutPath "$INSTDIR"
    File "${ARTEFACTS}\Standalone\${PRODUCT}.exe"
    File "${BUILD}\tools\render\vorn-render.exe"
    File /r "${LICENCES}\*.*"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    CreateDirectory "$SMPROGRAMS\Oskvar"
    CreateShortcut "$SMPROGRAMS\Oskvar\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://oskvar.audio"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PRODUCT}.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    ${GetSize} "$COMMONFILES64\VST3\${PRODUCT}.vst3" "/S=0K" $3 $1 $2
    IntOp $0 $0 + $3
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Removes what the installer put there and nothing else: the user's presets and settings in their own profile stay.
Section "Uninstall"
    SetShellVarContext all

    RMDir /r "$COMMONFILES64\VST3\${PRODUCT}.vst3"
    Delete "$SMPROGRAMS\Oskvar\${PRODUCT}.lnk"
    RMDir "$SMPROGRAMS\Oskvar"

    Delete "$INSTDIR\${PRODUCT}.exe"
    Delete "$INSTDIR\vorn-render.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\GPL-3.txt"
    Delete "$INSTDIR\OFL-LICENSE.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\Oskvar"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
