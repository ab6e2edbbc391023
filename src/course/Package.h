// The course record as the operator side describes it. Stored key by key: the
// course node holds "onwwner_id" (for owner_id), "category", "num_sets", "random"
// and "loc_name"; the secret code lives in the "secret_code" index, not in the node.
#pragma once

#include <string>

namespace horror {

struct Package {
  Package(std::string owner_id, std::string category, std::string num_sets, std::string random,
          std::string screat_code, std::string loc_name)
      : owner_id(std::move(owner_id)),
        category(std::move(category)),
        num_sets(std::move(num_sets)),
        random(std::move(random)),
        screat_code(std::move(screat_code)),
        loc_name(std::move(loc_name)) {}

  std::string owner_id;
  std::string category;
  std::string num_sets;
  std::string random;
  std::string screat_code;
  std::string loc_name;
};

}  // namespace horror
