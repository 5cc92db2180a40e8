/*
 * Stands in for the sort job's front end in tests: each SortHost call the job makes is appended to
 * a public field that a test reads afterwards. Progress and message calls can also run a
 * test-supplied callback at the moment they arrive, so a test can react while the job is still
 * running. The sources a test puts in Sources are what the job reads, and ClearSourceList empties
 * them and raises Cleared.
 */
#pragma once

// A sort job's front end for tests: it records everything the job tells it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/SortHost.h"
#include "platform/FolderScan.h"

namespace tessavo::test {

// One ShowProgress call, with its arguments kept in call order.
struct ProgressCall {
    int Maximum;
    int Position;
    std::string Path;
    std::uint64_t Size;
    std::string Label;
};

/// A front end that records what the job tells it.
class RecordingHost : public SortHost {
public:
    std::vector<std::string> Sources;
    std::string Result;
    std::vector<ProgressCall> Progress;
    std::vector<std::pair<std::string, MessageKind>> Messages;
    bool Cleared = false;
    std::vector<std::string> Opened;
    // Runs after the call is recorded, so Progress.back() is already the entry passed in; left
    // empty, nothing runs.
    std::function<void(const ProgressCall&)> OnProgress;
    std::function<void(const std::string&, MessageKind)> OnMessage;
    // Returned as-is by SourceFailures, so a test sets it before the job runs.
    std::vector<platform::ScanFailure> ScanFailures;
    /// ReportFailure calls, as "read PATH: REASON" or "delete PATH: REASON".
    std::vector<std::string> Failures;

    std::size_t SourceCount() override { return Sources.size(); }
    // Returns nullopt for an index at or past the end rather than failing.
    std::optional<std::string> SourceItem(std::size_t index) override {
        return index < Sources.size() ? std::optional(Sources[index]) : std::nullopt;
    }
    std::string ResultDirectory() override { return Result; }
    void ShowProgress(int maximum, int position, const std::string& path, std::uint64_t size,
                      const std::string& label) override {
        Progress.push_back({maximum, position, path, size, label});
        if (OnProgress) {
            OnProgress(Progress.back());
        }
    }
    void ShowMessage(const std::string& text, MessageKind kind) override {
        Messages.emplace_back(text, kind);
        if (OnMessage) {
            OnMessage(text, kind);
        }
    }
    void ClearSourceList() override {
        Sources.clear();
        Cleared = true;
    }
    void OpenResultDirectory(const std::string& directory) override { Opened.push_back(directory); }
    std::vector<platform::ScanFailure> SourceFailures() override { return ScanFailures; }
    void ReportFailure(FailureKind kind, const std::string& path,
                       const std::string& reason) override {
        // Read failures become "read PATH: REASON"; every other kind is written as "delete PATH:
        // REASON".
        Failures.push_back((kind == FailureKind::Read ? "read " : "delete ") + path + ": " +
                           reason);
    }

    /// The paths reported by the copy phase, in order.
    std::vector<std::string> CopiedPaths() const {
        std::vector<std::string> paths;
        // Keeps only the calls whose label is the one the copy phase uses; any other progress
        // entry is skipped.
        for (const ProgressCall& call : Progress) {
            if (call.Label == "скопировано") {
                paths.push_back(call.Path);
            }
        }
        return paths;
    }
};

}  // namespace tessavo::test
