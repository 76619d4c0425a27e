// SystemProbe: the two facts about the machine that the update-service addresses
// depend on. The system layer answers them (FuntionImpl::isWow64 and
// hasLocalConfigFile); the configuration layer sees only this interface, so it does not
// depend on the layer above it. Implementations must be callable from any thread.
#pragma once

class SystemProbe {
 public:
  virtual ~SystemProbe() = default;
  // A 32-bit process on 64-bit Windows: the 64-bit package is asked for.
  virtual bool isWow64() = 0;
  // The test marker file "qx_downloader.cfg" lies beside the running executable.
  virtual bool hasLocalConfigFile() = 0;
};
