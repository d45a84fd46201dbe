#include "tools/history/edit_alignment.h"

#include <algorithm>

std::vector<AlignedPair> alignAnswer(std::string_view sent, std::string_view typed) {
  const std::size_t n = sent.size(), m = typed.size();
  // cost(i, j): the edits that turn the first i sent characters into the first j typed, in
  // one table kept between calls (a reader aligns an answer a row).
  thread_local std::vector<int> table;
  table.resize((n + 1) * (m + 1));
  auto cost = [&](std::size_t i, std::size_t j) -> int& { return table[i * (m + 1) + j]; };
  for (std::size_t i = 0; i <= n; ++i) cost(i, 0) = static_cast<int>(i);
  for (std::size_t j = 0; j <= m; ++j) cost(0, j) = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j)
      cost(i, j) = std::min({cost(i - 1, j - 1) + (sent[i - 1] == typed[j - 1] ? 0 : 1),
                             cost(i - 1, j) + 1, cost(i, j - 1) + 1});

  // Walked back from the end; the diagonal first, so that substitutions win ties.
  std::vector<AlignedPair> pairs;
  pairs.reserve(n + m);
  std::size_t i = n, j = m;
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 &&
        cost(i, j) == cost(i - 1, j - 1) + (sent[i - 1] == typed[j - 1] ? 0 : 1)) {
      pairs.push_back({sent[i - 1], typed[j - 1]});
      --i, --j;
    } else if (i > 0 && cost(i, j) == cost(i - 1, j) + 1) {
      pairs.push_back({sent[i - 1], std::nullopt});
      --i;
    } else {
      pairs.push_back({std::nullopt, typed[j - 1]});
      --j;
    }
  }
  std::reverse(pairs.begin(), pairs.end());
  return pairs;
}
