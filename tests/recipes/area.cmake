tovu_area_tests(recipes DEPS tovu::recipes)
