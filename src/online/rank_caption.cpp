/*
 * Picks a pattern key from the rank, looks the pattern up in the locale's table and puts the
 * digits in place of its placeholder.
 */
#include "online/rank_caption.h"

#include "platform/ui/localization.h"

namespace RankCaption {

std::string_view KeyFor(uint32_t rank) {
    if (rank == 1) return KEY_FIRST;
    // 111 ends in 1 but gives tens 11, so it takes KEY_ORDINAL; 121 gives tens 21 and takes
    // KEY_END[0].
    uint32_t last = rank % 10, tens = rank % 100;
    if (last >= 1 && last <= 3 && (tens < 11 || tens > 13)) return KEY_END[last - 1];
    return KEY_ORDINAL;
}

std::string Of(uint32_t rank, std::string_view code) {
    std::string_view table = Localization::DEFAULT_TABLE;
    std::string pattern = code.empty() ? Localization::GetString(table, KeyFor(rank))
                                       : Localization::GetStringIn(code, table, KeyFor(rank));
    std::string digits = std::to_string(rank);
    size_t at = pattern.find("{0}");
    // A table without the pattern still shows the number.
    if (at == std::string::npos) return digits;
    return pattern.replace(at, 3, digits);
}

}  // namespace RankCaption
