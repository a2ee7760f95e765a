// Listing order: the Russian collation with numbers compared by value (IMG_2 before
// IMG_10). Letters that differ only by accent or case sort together ("ёлка" beside
// "елка", "Äpfel" beside "apfel"), so case never parts a name from its neighbours;
// names that collate equal are ordered by their bytes. Names are bytes, normally
// UTF-8; each sequence that is not valid UTF-8 collates as U+FFFD.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

bool naturalLess(std::string_view a, std::string_view b);

// The order naturalLess gives, as the names' indices, making each name's collation key once.
std::vector<std::size_t> naturalOrder(std::span<const std::string> names);

// Sorts into the order naturalLess gives.
void sortNaturally(std::span<std::string> names);

}  // namespace platform
