tovu_area_tests(daw SHARDS 3 DEPS tovu::daw tovu::songfile)
