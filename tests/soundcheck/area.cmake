tovu_area_tests(soundcheck DEPS tovu::daw)
