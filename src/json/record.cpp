/*
 * Builds the record names used in error messages and finds the first required field that a record
 * lacks once its values have been read.
 */
#include "json/record.h"

namespace tovu::json {

std::string record_name(std::string_view type_name) { return "struct " + std::string(type_name); }

std::string record_length_name(std::string_view type_name, std::size_t fields) {
    return "struct " + std::string(type_name) + " with " + std::to_string(fields) + " elements";
}

void check_required(Reader& r, std::string_view type_name, std::span<const FieldSpec> fields,
                    std::uint64_t set, std::size_t from, bool array_form) {
    for (std::size_t i = from; i < fields.size(); ++i) {
        // Bit i of `set` stands for field i: with fields 0 and 2 read, `set` is 5, so a required
        // field 1 is the one reported.
        if (!fields[i].required || (set & (std::uint64_t{1} << i))) continue;
        if (array_form)
            r.fail_at_next("invalid length " + std::to_string(i) + ", expected " +
                           record_length_name(type_name, fields.size()));
        r.fail_at_last("missing field `" + std::string(fields[i].key) + "`");
    }
}

}  // namespace tovu::json
