tovu_area_tests(daw SHARDS 3 NO_UNITY DEPS tovu::daw)
