// The operator record "owner" (one per database): stored under "owner"/"email",
// "name", "age" (a number as text) and "organization", beside the skip flag "isSkip".
#pragma once

#include <string>

#include "platform/core/Component.h"

namespace horror {

class Owner : public Component {
 public:
  Owner() = default;
  Owner(std::string email, std::string name, std::string age, std::string organization)
      : email(std::move(email)), name(std::move(name)), age(std::move(age)), organization(std::move(organization)) {}

  std::string email;
  std::string name;
  std::string age;
  std::string organization;
};

}  // namespace horror
