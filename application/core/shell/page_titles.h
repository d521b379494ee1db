#pragma once
// The title a user reads for each page, in the active language: the route table's pages by their
// route name, the other pages from one table here. A page without a title of its own reads
// "Coming soon", never its type name.
#include <string>
#include <vector>

#include "application/core/shell/app_page.h"

namespace vantrel {

std::string pageTitle(const AppPage& page);
// The page types outside the route table that have a title here.
std::vector<std::string> titledPageTypes();

}  // namespace vantrel
