/*
 * Holds the options as a mutex-guarded pointer to an immutable SettingsValues. Snapshot shares
 * that pointer, while Update and Assign build a new object and swap the pointer in, so a snapshot
 * already handed out keeps its old values.
 */
#include "settings/Settings.h"

namespace tessavo {

Settings::Settings() : m_values(std::make_shared<const SettingsValues>()) {}

Settings::Settings(SettingsValues values)
    : m_values(std::make_shared<const SettingsValues>(std::move(values))) {}

std::shared_ptr<const SettingsValues> Settings::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_values;
}

void Settings::Update(const std::function<void(SettingsValues&)>& edit) {
    std::lock_guard lock(m_mutex);
    // The edit works on a fresh copy, so holders of the old snapshot never see a half-made change.
    auto changed = std::make_shared<SettingsValues>(*m_values);
    edit(*changed);
    m_values = std::move(changed);
}

void Settings::Assign(SettingsValues values) {
    // The new object is built before the lock is taken, so readers wait only for the swap.
    auto replaced = std::make_shared<const SettingsValues>(std::move(values));
    std::lock_guard lock(m_mutex);
    m_values = std::move(replaced);
}

}  // namespace tessavo
