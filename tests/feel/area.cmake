tovu_area_tests(feel DEPS tovu::feel)
