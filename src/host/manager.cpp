/*
 * Tracks one active group and stores a language for each group, then answers whether the active
 * group's language is Japanese. Languages live in a map keyed by group number, apart from the
 * active object, so switching groups keeps those already stored. Setting a language without naming
 * a group applies it to the active one, and group 0 is made active first when there is none.
 */
#include "dtesk/manager.h"

VEZTeskForeignInformation::VEZTeskForeignInformation(const char* language) : language_(language) {}

VEZTeskForeignInformation::~VEZTeskForeignInformation() = default;

CString VEZTeskForeignInformation::GetLanguage() const { return language_; }

void VEZTeskForeignInformation::SetLanguage(const char* language) { language_ = language; }

BOOL VEZTeskForeignInformation::IsJapanese() const {
  return language_ == "Japanese" ? TRUE : FALSE;
}

GCDataTesker::GCDataTesker(LONG groupId) : groupId_(groupId) {}

GCDataTesker::~GCDataTesker() = default;

LONG GCDataTesker::GetGroupID() const { return groupId_; }

GCDataTeskerManager::GCDataTeskerManager() = default;

GCDataTeskerManager::~GCDataTeskerManager() = default;

GCDataTesker* GCDataTeskerManager::GetActiveTesker() { return active_.get(); }

VEZTeskForeignInformation* GCDataTeskerManager::GetForeignInfoObjectPtr(LONG group) {
  // Uses find, not operator[], so asking about an unknown group adds no empty entry.
  const auto found = foreign_.find(group);
  return found == foreign_.end() ? nullptr : found->second.get();
}

void GCDataTeskerManager::SetActiveTesker(LONG groupId) {
  // Destroys the previous object, so pointers obtained earlier from GetActiveTesker become
  // invalid.
  active_ = std::make_unique<GCDataTesker>(groupId);
}

void GCDataTeskerManager::SetGroupLanguage(LONG group, const char* language) {
  // For a new group, operator[] adds a null pointer that the else branch fills. An existing object
  // is changed in place, so pointers to it stay valid.
  std::unique_ptr<VEZTeskForeignInformation>& information = foreign_[group];
  if (information) {
    information->SetLanguage(language);
  } else {
    information = std::make_unique<VEZTeskForeignInformation>(language);
  }
}

void GCDataTeskerManager::SetLanguage(const char* language) {
  if (!active_) SetActiveTesker(0);
  SetGroupLanguage(active_->GetGroupID(), language);
}

namespace dtesk::host {

BOOL IsHostLanguageJapanese(GCDataTeskerManager* manager) {
  if (manager == nullptr) return FALSE;
  GCDataTesker* tesker = manager->GetActiveTesker();
  if (tesker == nullptr) return FALSE;
  VEZTeskForeignInformation* information = manager->GetForeignInfoObjectPtr(tesker->GetGroupID());
  return information != nullptr && information->IsJapanese() ? TRUE : FALSE;
}

}  // namespace dtesk::host
