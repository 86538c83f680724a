; Installer of Kwensa: the window (kwensa.exe) and the console program (kwensa-cli.exe), for the
; current user (the default, no elevation) or for all users of the machine.
;
;   makensis -DKW_VERSION=1.6.0 -DKW_BIN_DIR=<folder of both programs> -DKW_OUTFILE=<setup.exe> kwensa.nsi
;
; Command line of the installer: /S silent, /CurrentUser or /AllUsers (elevates itself when needed),
; /D=<folder> (last, unquoted) the installation folder. The installed copy runs in setup mode: its
; settings go to Kwensa.dat beside the program, which is why a folder whose path holds "portable"
; (the mark of a portable copy) is refused.
; The uninstaller takes /S and the same mode switch; the Uninstall entry passes the mode it was
; installed with.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestSupportedOS all
ManifestDPIAware true

!ifndef KW_VERSION
  !error "KW_VERSION must be defined"
!endif
!ifndef KW_BIN_DIR
  !error "KW_BIN_DIR must be defined"
!endif
!ifndef KW_OUTFILE
  !error "KW_OUTFILE must be defined"
!endif

!define PRODUCT "Kwensa"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kwensa"

Name "${PRODUCT}"
OutFile "${KW_OUTFILE}"
BrandingText "${PRODUCT} ${KW_VERSION}"
VIProductVersion "${KW_VERSION}.0"
VIAddVersionKey /LANG=1033 ProductName "${PRODUCT}"
VIAddVersionKey /LANG=1033 ProductVersion "${KW_VERSION}"
VIAddVersionKey /LANG=1033 FileVersion "${KW_VERSION}"
VIAddVersionKey /LANG=1033 FileDescription "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 CompanyName "${PRODUCT}"
VIAddVersionKey /LANG=1033 LegalCopyright ""

; Current user by default, so that a plain double click needs no administrator; all users when
; asked for on the command line or chosen on the first page (which starts the installer again,
; elevated, when it lacks the rights). MultiUser's own mode page would make every administrator
; confirm elevation even for a per-user install.
!define MULTIUSER_EXECUTIONLEVEL Standard
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_MUI
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

; makensis works in the folder of this script.
!define MUI_ICON "../src/app/resources/kwensa.ico"
!define MUI_UNICON "../src/app/resources/kwensa.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kwensa.exe"

Page custom ModePageCreate ModePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; An all-users run that lacks the rights starts itself again elevated and waits for that copy.
; /Elevated marks the second start, so that a refused elevation cannot loop.
!macro KW_ELEVATE_FOR_ALL_USERS UN
  ${${UN}GetParameters} $R0
  ClearErrors
  ${${UN}GetOptions} $R0 "/AllUsers" $R1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $R2
    ${If} $R2 != "Admin"
    ${AndIf} $R2 != "Power"
      ClearErrors
      ${${UN}GetOptions} $R0 "/Elevated" $R1
      ${If} ${Errors}
        ; /D= must stay last, so the mark goes first.
        ExecShellWait "runas" "$EXEPATH" "/Elevated $R0"
        Quit
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  ; /D= has set $INSTDIR already; MultiUser would replace it with the mode's default folder.
  StrCpy $R9 $INSTDIR
  !insertmacro KW_ELEVATE_FOR_ALL_USERS ""
  !insertmacro MULTIUSER_INIT
  ${If} $R9 != ""
    StrCpy $INSTDIR $R9
  ${EndIf}
FunctionEnd

Var ModeAllUsers

Function ModePageCreate
  !insertmacro MUI_HEADER_TEXT "Choose Users" "Choose for which users to install ${PRODUCT}."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 20u "Install ${PRODUCT} for:"
  Pop $0
  ${NSD_CreateRadioButton} 10u 24u -10u 12u "Only for me (no administrator rights needed)"
  Pop $1
  ${NSD_CreateRadioButton} 10u 42u -10u 12u "Anyone who uses this computer (needs administrator rights)"
  Pop $ModeAllUsers
  ${If} $MultiUser.InstallMode == "AllUsers"
    ${NSD_Check} $ModeAllUsers
  ${Else}
    ${NSD_Check} $1
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ModeAllUsers $0
  ${If} $0 == ${BST_CHECKED}
    ${If} $MultiUser.InstallMode == "AllUsers"
      Return
    ${EndIf}
    ${If} $MultiUser.Privileges == "Admin"
    ${OrIf} $MultiUser.Privileges == "Power"
      Call MultiUser.InstallMode.AllUsers
      Return
    ${EndIf}
    ClearErrors
    ExecShell "runas" "$EXEPATH" "/AllUsers /Elevated"
    ${If} ${Errors}
      MessageBox MB_OK|MB_ICONEXCLAMATION "Installing for all users needs administrator rights."
      Abort
    ${EndIf}
    Quit
  ${ElseIf} $MultiUser.InstallMode != "CurrentUser"
    Call MultiUser.InstallMode.CurrentUser
  ${EndIf}
FunctionEnd

; A folder whose path holds "portable" would make the installed program a portable copy, with its
; settings in the temporary folder and the Uninstall entry pointing at a program that no longer
; behaves as installed.
!macro KW_CHECK_NOT_PORTABLE_FOLDER RESULT
  Push $INSTDIR
  Call IsPortablePath
  Pop ${RESULT}
!macroend

Function IsPortablePath
  Exch $0
  Push $1
  Push $2
  StrCpy $1 0
  ${Do}
    StrCpy $2 $0 8 $1
    ${If} $2 == ""
      StrCpy $0 0
      ${Break}
    ${EndIf}
    ; StrCmp compares without regard to case.
    ${If} $2 == "portable"
      StrCpy $0 1
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Function .onVerifyInstDir
  !insertmacro KW_CHECK_NOT_PORTABLE_FOLDER $0
  ${If} $0 == 1
    Abort
  ${EndIf}
FunctionEnd

Section "Kwensa" SecMain
  SectionIn RO
  !insertmacro KW_CHECK_NOT_PORTABLE_FOLDER $0
  ${If} $0 == 1
    MessageBox MB_OK|MB_ICONSTOP "A folder whose name contains $\"portable$\" holds a portable copy; choose another folder to install ${PRODUCT}." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${KW_BIN_DIR}/kwensa.exe"
  File "${KW_BIN_DIR}/kwensa-cli.exe"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\kwensa.exe" "" "$INSTDIR\kwensa.exe" 0

  ; SHCTX is HKCU or HKLM, as the install mode set it.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${KW_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\kwensa.exe$\",0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\Uninstall.exe$\" /$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\Uninstall.exe$\" /$MultiUser.InstallMode /S"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
  !insertmacro KW_ELEVATE_FOR_ALL_USERS "un."
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\kwensa.exe"
  Delete "$INSTDIR\kwensa-cli.exe"
  ; The settings an installed copy keeps beside itself.
  Delete "$INSTDIR\Kwensa.dat"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only an empty folder goes: the user may have installed into a folder that holds other files.
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
