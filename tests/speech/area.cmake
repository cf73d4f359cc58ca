tovu_area_tests(speech DEPS tovu::speech)
