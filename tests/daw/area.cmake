tovu_area_tests(daw DEPS tovu::daw)
