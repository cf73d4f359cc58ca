tovu_area_tests(json DEPS tovu::json tovu::platform)
