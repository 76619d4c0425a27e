// The kinds of the installer's message box. The numbers are fixed: the main window
// stores one as its close prompt kind and the install worker passes them on.
#pragma once

enum EnumMsgType {
  MsgReplace = 0,
  MsgFinish = 1,  // never shown; as close prompt kind: close without asking
  MsgCancel = 2,
  MsgAppExist = 3,
  MsgPathError = 4,
  MsgNetFramework = 5,
  MsgInstallTimeout = 6,
  MsgMd5Fail = 7,
  MsgUrlFail = 8,
  MsgInternetFail = 9,
  MsgInternetTimeout = 10,
  MsgNoEnoughSpace = 11,
  MsgClickShortcut = 12,
  // The download folders are full or cannot be used (none of the other kinds names
  // that cause; the space and path kinds speak of the installation folder).
  MsgDownloadFolderError = 13,
};
