#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The three-way merge of a story that changed on two machines, against the last generation both
// shared: what changed on one side only is taken from that side; what both changed keeps this
// machine's version and reports a conflict, so that nothing is lost silently.
//
// World records (places, people, organisations, events) merge by name, other fields of the block
// one by one, parts and chapters as one structure; chapter texts by key.
class StoryMerge {
public:
    enum class Take { Local, Remote };

    struct Input {
        nlohmann::json base; // null when the two sides share no generation yet
        nlohmann::json local;
        nlohmann::json remote;
        // Hash of each chapter text (GBK key -> hash); a chapter without text is absent.
        std::map<std::string, std::string> baseTexts;
        std::map<std::string, std::string> localTexts;
        std::map<std::string, std::string> remoteTexts;
        // Hash of each card and outline record (its notes key -> hash of its value).
        std::map<std::string, std::string> baseNotes;
        std::map<std::string, std::string> localNotes;
        std::map<std::string, std::string> remoteNotes;
    };

    struct Result {
        nlohmann::json story;
        // The chapters whose text comes from the remote (an absent hash there: no text).
        std::vector<std::string> textsFromRemote;
        // The chapters both sides changed: the local text stays, the remote one is kept aside.
        std::vector<std::string> textConflicts;
        // The cards and outlines taken from the remote, and those both sides changed (the local
        // one stays).
        std::vector<std::string> notesFromRemote;
        std::vector<std::string> noteConflicts;
        // Every other conflict, in words (UTF-8).
        std::vector<std::string> conflicts;
    };

    static Result Merge(const Input& input);

private:
    static void MergeBlock(const Input& input, Result& result);
    // Per key: taken from the side that changed it; both changed: a conflict, local kept.
    static void MergeKeyed(const std::map<std::string, std::string>& base,
        const std::map<std::string, std::string>& local,
        const std::map<std::string, std::string>& remote, std::vector<std::string>& fromRemote,
        std::vector<std::string>& conflicts);
};
