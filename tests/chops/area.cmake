tovu_area_tests(chops SHARDS 2 DEPS tovu::daw tovu::platform)
