// The in-memory tree of the embedded database and the course server, with the
// rules of the hosted database, and its crash-safe JSON file.
//
// Stored form: every node is an object or a plain value (text, number, boolean).
// Writing null or an empty object deletes; arrays are stored as objects keyed by
// index ("0", "1", ...) and read back as arrays (see withArrays); parents left empty
// by a delete vanish. Keys follow isValidDatabaseKey() and no key lies more than 32
// levels below the root.
// Not thread-safe: the owners lock around it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/Database.h"

namespace horror {

class DatabaseTree {
 public:
  // A path or a stored key may lie at most this many keys below the root.
  static constexpr std::size_t kMaxDepth = 32;

  // An error message when `path` breaks a key or depth rule.
  static std::optional<std::string> checkPath(const std::vector<std::string>& path);
  // Brings `value`, to be stored `depth` keys below the root, into the stored form;
  // an error message (and `value` unspecified) when a nested key breaks a rule.
  static std::optional<std::string> normalize(json& value, std::size_t depth);

  // The value at `path`; null when nothing is stored there. The path must be valid.
  json get(const std::vector<std::string>& path) const;
  // The stored node at `path` without a copy; nullptr when nothing is stored there.
  const json* find(const std::vector<std::string>& path) const;
  // The value at `path` as a read answers it (withArrays); null when nothing is there.
  json read(const std::vector<std::string>& path) const;
  // A stored node as reads answer it: an object whose keys are all integers 0, 1, 2...
  // becomes an array when more than half of the indices up to its largest key are
  // present (the others null), at every level, as the hosted database answers.
  static json withArrays(const json& node);
  // Whether withArrays would change anything below `node` (reads dump in place if not).
  static bool holdsArrays(const json& node);
  // Each child of the node at `path` with its plain value, or true when it holds children.
  json getShallow(const std::vector<std::string>& path) const;
  // Stores `value` (already normalized for `path`) at a valid `path`; null deletes.
  void setNormalized(const std::vector<std::string>& path, json value);
  // Checks and stores; an error message, and nothing stored, when a rule is broken.
  std::optional<std::string> set(const std::vector<std::string>& path, json value);

  const json& root() const { return root_; }
  // Replaces the whole tree (normalized); an error message when `value` breaks a rule.
  std::optional<std::string> replace(json value);

  // The size of a tree file that every reader and writer keeps to, unless told otherwise.
  static constexpr std::size_t kFileLimit = 256u << 20;

  // Reads a tree file of at most `maxBytes`; nullopt with `error` set when it is
  // unreadable, larger, or not valid.
  static std::optional<json> loadFile(const std::string& file, std::string& error, std::size_t maxBytes = kFileLimit);
  // Writes `value` to `file` crash-safely: a temporary file beside it, flushed to the
  // disk, then renamed over the old one, so a crash leaves the old or the new tree.
  static bool saveFile(const std::string& file, const json& value, std::string& error);
  // The same with the tree's text already made.
  static bool saveText(const std::string& file, const std::string& text, std::string& error);
  // Whether `file` is larger than `maxBytes` (false when it cannot be looked at).
  static bool isOver(const std::string& file, std::size_t maxBytes);

 private:
  json root_ = json::object();
};

}  // namespace horror
