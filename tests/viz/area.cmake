tovu_area_tests(viz DEPS tovu::viz)
