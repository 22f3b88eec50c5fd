#include "dtesk/manager.h"

VEZTeskForeignInformation::VEZTeskForeignInformation(const char* language)
    : m_strLanguage(language) {}

VEZTeskForeignInformation::~VEZTeskForeignInformation() = default;

CString VEZTeskForeignInformation::GetLanguage() const { return m_strLanguage; }

void VEZTeskForeignInformation::SetLanguage(const char* language) { m_strLanguage = language; }

BOOL VEZTeskForeignInformation::IsJapanese() const {
  return m_strLanguage.CompareNoCase("Japanese") == 0 ? TRUE : FALSE;
}

GCDataTesker::GCDataTesker(LONG groupId) : m_lGroupId(groupId) {}

GCDataTesker::~GCDataTesker() = default;

LONG GCDataTesker::GetGroupID() const { return m_lGroupId; }

GCDataTeskerManager::GCDataTeskerManager() = default;

GCDataTeskerManager::~GCDataTeskerManager() = default;

GCDataTesker* GCDataTeskerManager::GetActiveTesker() { return m_active.get(); }

VEZTeskForeignInformation* GCDataTeskerManager::GetForeignInfoObjectPtr(LONG group) {
  const auto found = m_foreign.find(group);
  return found == m_foreign.end() ? nullptr : found->second.get();
}

void GCDataTeskerManager::SetActiveTesker(LONG groupId) {
  m_active = std::make_unique<GCDataTesker>(groupId);
}

void GCDataTeskerManager::SetGroupLanguage(LONG group, const char* language) {
  std::unique_ptr<VEZTeskForeignInformation>& information = m_foreign[group];
  if (information) {
    information->SetLanguage(language);
  } else {
    information = std::make_unique<VEZTeskForeignInformation>(language);
  }
}

void GCDataTeskerManager::SetLanguage(const char* language) {
  if (!m_active) SetActiveTesker(0);
  SetGroupLanguage(m_active->GetGroupID(), language);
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
