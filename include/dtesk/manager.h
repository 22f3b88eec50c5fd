#pragma once

// The manager chain through which a handler learns the host's language:
//   GCDataTeskerManager -> active GCDataTesker -> its group -> VEZTeskForeignInformation.
// A host builds the chain (SetLanguage is the short way); the library only reads it.

#include <map>
#include <memory>

#include "dtesk/cstring.h"
#include "dtesk/export.h"

// The language facts of one group.
class DTESK_API VEZTeskForeignInformation {
 public:
  explicit VEZTeskForeignInformation(const char* language = "");
  virtual ~VEZTeskForeignInformation();

  CString GetLanguage() const;
  void SetLanguage(const char* language);
  // TRUE when the language is exactly "Japanese" ("japanese" and "JAPANESE" are other languages).
  BOOL IsJapanese() const;

 private:
  CString language_;
};

// One tool session of the host; it belongs to a group.
class DTESK_API GCDataTesker {
 public:
  explicit GCDataTesker(LONG groupId = 0);
  virtual ~GCDataTesker();

  LONG GetGroupID() const;

 private:
  LONG groupId_;
};

// Owns the teskers and the foreign-information objects it is given.
class DTESK_API GCDataTeskerManager {
 public:
  GCDataTeskerManager();
  virtual ~GCDataTeskerManager();
  GCDataTeskerManager(const GCDataTeskerManager&) = delete;
  GCDataTeskerManager& operator=(const GCDataTeskerManager&) = delete;

  // The active tesker, or null when none has been set.
  GCDataTesker* GetActiveTesker();
  // The foreign information of a group, or null when the group has none.
  VEZTeskForeignInformation* GetForeignInfoObjectPtr(LONG group);

  // Makes a new tesker of that group the active one.
  void SetActiveTesker(LONG groupId);
  // Sets (creating it if needed) the language of a group.
  void SetGroupLanguage(LONG group, const char* language);
  // Sets the language of the active tesker's group, making a tesker of group 0 active first if
  // there is none.
  void SetLanguage(const char* language);

 private:
  std::unique_ptr<GCDataTesker> active_;
  std::map<LONG, std::unique_ptr<VEZTeskForeignInformation>> foreign_;
};

namespace dtesk::host {

// TRUE when the active group's language is Japanese. Any missing link of the chain (no manager, no
// active tesker, no foreign information for its group) counts as not Japanese.
DTESK_API BOOL IsHostLanguageJapanese(GCDataTeskerManager* manager);

}  // namespace dtesk::host
